# Load-use with Forwarding (tick it): $t0 and $t2 go straight from MEM and EX to the next instruction (yellow), so the waits shrink.
lw $t0 0($t1)
add $t2 $t0 $t3
sub $t4 $t2 $t5
