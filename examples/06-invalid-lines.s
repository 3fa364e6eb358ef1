# Invalid lines: lines 3 and 5 turn red and are skipped (sub lacks an operand, mul is no mnemonic here); the rest runs.
add $t0 $t1 $t2
sub $t3 $t4
add $t5 $t0 $t6
mul $t7 $t8 $t9
or $t1 $t2 $t3
