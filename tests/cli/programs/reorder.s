lw R1 0(R2)
add R3 R1 R4
sub  R5   R6 R7
and R8 R9 R10
beq R3 R5 L1
or R11 R12 R13
L1:
sw R3 4(R2)
