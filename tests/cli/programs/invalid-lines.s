# a comment line
add $t0, $t1, $t2
lw $t0 ($sp)

mult $t0 $t1
j nowhere
sub $t3 $t4 $t5
