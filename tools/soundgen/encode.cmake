# Encodes every WAV soundgen wrote in DIR to Ogg Vorbis beside it and removes the WAV: the music at quality 2,
# the effects at 4 (a fixed stream serial, so the same bytes each time).
#   cmake -DDIR=<folder> -P encode.cmake
file(GLOB wavs "${DIR}/*.wav")
foreach(wav ${wavs})
  get_filename_component(name "${wav}" NAME_WE)
  set(quality 4)
  if(name STREQUAL "Music")
    set(quality 2)
  endif()
  execute_process(COMMAND oggenc --quiet --quality ${quality} --serial 1 --discard-comments -o "${DIR}/${name}.ogg" "${wav}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "oggenc failed on ${wav} (is vorbis-tools installed? scripts/install-deps.sh)")
  endif()
  file(REMOVE "${wav}")
endforeach()
