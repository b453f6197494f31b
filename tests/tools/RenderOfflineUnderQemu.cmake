# Renders the default script, the small song and a busy session's store with
# render_offline natively and under qemu-x86_64 emulating a Nehalem processor
# (no AVX, no FMA), and holds that both give the same bytes: the exact maths
# must not depend on the processor or on which libm builds it selects.
# Skipped (exit code 77) where qemu-x86_64 is not installed.
# -DTOOL=<render_offline> -DWORK=<scratch folder> -DSESSION=<a session document>
find_program(QEMU qemu-x86_64)
if(NOT QEMU)
    message(STATUS "qemu-x86_64 not found: skipped")
    cmake_language(EXIT 77)
endif()
file(MAKE_DIRECTORY ${WORK})

# The store file: the session document as the text under the session's key.
file(READ ${SESSION} session)
string(REPLACE "\\" "\\\\" session "${session}")
string(REPLACE "\"" "\\\"" session "${session}")
string(REPLACE "\n" "\\n" session "${session}")
file(WRITE ${WORK}/busy-store.json "{\"v3-bench:tavrin8.session\":\"${session}\"}")

# A few seconds each: emulation runs the engine some twenty times slower.
set(runs "default|--seconds|2" "song|--song|--seconds|2" "store|--store|${WORK}/busy-store.json|--seconds|2")
foreach(run IN LISTS runs)
    string(REPLACE "|" ";" args "${run}")
    list(POP_FRONT args name)
    foreach(how native emulated)
        set(out ${WORK}/${name}-${how}.wav)
        file(REMOVE ${out})
        if(how STREQUAL "native")
            set(cmd ${TOOL})
        else()
            set(cmd ${QEMU} -cpu Nehalem ${TOOL})
        endif()
        execute_process(COMMAND ${cmd} -o ${out} ${args} RESULT_VARIABLE rc OUTPUT_QUIET)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "${name}, ${how}: render_offline failed: ${rc}")
        endif()
        file(MD5 ${out} md5_${how})
    endforeach()
    if(NOT md5_native STREQUAL md5_emulated)
        message(FATAL_ERROR "${name}: md5 ${md5_native} natively, ${md5_emulated} on an emulated Nehalem")
    endif()
    message(STATUS "${name}: ${md5_native} natively and on an emulated Nehalem")
endforeach()
