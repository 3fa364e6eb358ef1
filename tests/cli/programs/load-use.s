lw R1 0(R2)
add R3 R1 R4
sub R5 R6 R7
