add R1 R2 <script>alert(1)</script>
sub R3 R1 *x*
