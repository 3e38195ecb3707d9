# Bullet's three libraries the physics world uses (LinearMath, BulletCollision, BulletDynamics), from the
# upstream source of Debian's package unpacked at ROOT (scripts/debian-source.sh): the browser build
# compiles them in its own tree, the desktop builds once per compiler (cmake/bullet/, scripts/bullet.sh).
# Single precision and no defines of our own, in both; the math flags are cmake/SameMath.cmake's.
function(add_bullet_libraries root)
  foreach(lib LinearMath BulletCollision BulletDynamics)
    file(GLOB_RECURSE src ${root}/${lib}/*.cpp)
    add_library(${lib} STATIC ${src})
    target_include_directories(${lib} SYSTEM PUBLIC ${root})
    target_compile_options(${lib} PRIVATE -w)
  endforeach()
  target_link_libraries(BulletCollision PUBLIC LinearMath)
  target_link_libraries(BulletDynamics PUBLIC BulletCollision)
endfunction()
