lw R1 0(R2)
add R3 R1 R4
sub R5 R3 R6
beq R5 R7 out
or R8 R9 R10
out:
jr R31
