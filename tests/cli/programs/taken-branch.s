sub R4 R5 R6
beq R1 R1 L1
add R7 R8 R9
L1:
or R10 R11 R12
