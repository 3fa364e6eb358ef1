j:
add R1 R2 R3
jal:
sub R4 R1 R5
JR:
or R6 R7 R8
