# Runs the art generator a second time into a scratch folder and compares every
# file with the build's own run: same inputs must give byte-identical pictures.
# -DGEN=<tv8_artgen> -DFONTS=<folder> -DMARKS=<file> -DREF=<build art folder> -DWORK=<scratch>
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${GEN} ${FONTS} ${MARKS} ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generator failed: ${rc}")
endif()
file(GLOB ref RELATIVE ${REF}/pictures ${REF}/pictures/*.png)
list(LENGTH ref n)
if(n EQUAL 0)
    message(FATAL_ERROR "no pictures in ${REF}")
endif()
foreach(f IN LISTS ref)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${REF}/pictures/${f} ${WORK}/pictures/${f}
        RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
        message(FATAL_ERROR "${f} differs between two runs")
    endif()
endforeach()
message(STATUS "${n} pictures identical")
