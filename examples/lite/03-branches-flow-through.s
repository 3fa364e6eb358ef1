# Branches flow through: beq and j pass the five stages like any instruction and nothing is skipped or flushed; the label takes no cycle.
loop:
addi $t0 $t0 1
beq $t0 $t0 loop
j loop
sub $t1 $t2 $t3
