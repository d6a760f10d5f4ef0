# The engine's sound and the tests' reference are pinned to separate roundings of every multiply
# and add. GCC fuses a * b + c into one rounding by default wherever the processor's baseline has
# a fused multiply-add, as AArch64's does (x86-64's has none, so there it changes nothing):
# never, in any build.
add_compile_options(-ffp-contract=off)
