# Taken branch in a loop: sub is fetched behind bne and flushed each time round; tick Branch Prediction or Delayed Branch to compare.
loop:
addi $t0 $t0 1
bne $t0 $t1 loop
sub $t2 $t3 $t4
