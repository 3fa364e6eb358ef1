loop:
lw $t0 0($a0)
add $t1 $t0 $t2
sub $t3 $t1 $t4
and $t5 $t3 $t0
or $t6 $t5 $t1
sw $t6 4($a0)
addi $a0 $a0 8
lw $t7 0($a1)
add $s0 $t7 $t7
slt $s1 $s0 $t2
beq $s1 $zero skip
sub $s2 $s0 $t1
skip:
lw $s3 8($a1)
add $s4 $s3 $s2
or $s5 $s4 $s1
and $s6 $s5 $s3
sw $s6 12($a1)
addi $a1 $a1 4
lw $t8 0($a2)
add $t9 $t8 $s6
sub $v0 $t9 $s5
slt $v1 $v0 $t8
addi $a2 $a2 4
bne $v1 $zero loop
add $s7 $v0 $v1
sw $s7 0($a3)
nop
add $a3 $a3 $s7
