# Load-use hazard: add reads $t0, which lw has only after MEM, so add waits in ID and sub in IF.
lw $t0 0($t1)
add $t2 $t0 $t3
sub $t4 $t5 $t6
