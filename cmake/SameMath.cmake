# The same game on every platform: no fused multiply-add where the source has a multiply and an add, and
# the math functions glibc and the browser's C library disagree on are ours (src/platform/core/
# PortableMath.cpp), never folded by the compiler into constants of its own. The game and Bullet (built
# from source by cmake/bullet/ and cmake/Web.cmake) are compiled with these alike.
add_compile_options(-ffp-contract=off)
foreach(fn sin cos sincos tan asin acos atan atan2 exp log pow)
  add_compile_options(-fno-builtin-${fn} -fno-builtin-${fn}f)
endforeach()
