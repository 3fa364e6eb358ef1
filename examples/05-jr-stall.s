# jr stall: jr needs $ra in ID, so it waits there until lw has loaded it; nothing after jr runs.
lw $ra 0($sp)
jr $ra
add $t0 $t1 $t2
