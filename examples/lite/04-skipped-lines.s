# Skipped lines: mult is not in this build's set and sub lacks an operand, so both are left out without a mark; the rest runs one cycle apart.
add $t0 $t1 $t2
mult $t3 $t4 $t5
sub $t6 $t7
lui $t8 100
or $t9 $t0 $t8
