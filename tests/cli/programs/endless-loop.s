L:
j L
