# Load delay slot filled by reordering (tick Dependence Detection): or moves up between lw and add, and add no longer waits.
lw $t0 0($t1)
add $t2 $t0 $t3
or $t4 $t5 $t6
