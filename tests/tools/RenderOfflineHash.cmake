# Renders the default script of render_offline with 0, 1 and 3 helper threads
# and holds the WAV's md5: any change that moves a sample of the engine shows
# here, so moving one is a decision, not an accident. When a change is meant to
# alter the sound, render, listen, and update the md5 below with it.
# -DTOOL=<render_offline> -DWORK=<scratch folder>
set(expected 6a52fba9572505fc22094edb19c052e9)
file(MAKE_DIRECTORY ${WORK})
foreach(helpers 0 1 3)
    set(out ${WORK}/default-${helpers}.wav)
    file(REMOVE ${out})
    execute_process(COMMAND ${TOOL} -o ${out} --helpers ${helpers} RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "render_offline --helpers ${helpers} failed: ${rc}")
    endif()
    file(MD5 ${out} md5)
    if(NOT md5 STREQUAL expected)
        message(FATAL_ERROR "--helpers ${helpers}: md5 ${md5}, expected ${expected}")
    endif()
endforeach()
message(STATUS "default script: ${expected} with 0, 1 and 3 helpers")
