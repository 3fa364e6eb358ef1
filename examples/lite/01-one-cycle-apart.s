# One cycle apart: each instruction enters IF one cycle after the one before and moves on one stage a cycle (IF, ID, EX, ALU, WB), so four take 8 cycles.
add $t0 $t1 $t2
sub $t3 $t4 $t5
and $t6 $t7 $t8
or $t9 $s0 $s1
