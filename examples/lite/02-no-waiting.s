# No waiting: add reads $t0 just after lw loads it and sw stores what add computes, yet neither waits; this build knows no hazards.
lw $t0 0($t1)
add $t2 $t0 $t3
sw $t2 4($t1)
