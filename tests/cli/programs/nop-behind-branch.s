beq R1 R1 L
nop
add R2 R3 R4
L:
sub R5 R6 R7
