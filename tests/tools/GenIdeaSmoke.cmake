# Runs gen_idea twice on the committed two-bar idea with one seed: both runs must write the
# project and the MIDI file, the two runs the same bytes, and the files must read back.
# -DTOOL=<gen_idea> -DCHECK=<tv8_read_back> -DIDEA=<idea.tavrin> -DWORK=<scratch folder>
file(MAKE_DIRECTORY ${WORK})
foreach(run a b)
    file(REMOVE ${WORK}/${run}.tavrin ${WORK}/${run}.mid)
    execute_process(COMMAND ${TOOL} ${IDEA} --seed 7 --tick bass --convert 3 -o ${WORK}/${run}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "gen_idea failed (${rc}):\n${out}")
    endif()
    string(REGEX MATCH "wrote [^\n]*" wrote "${out}")
    message(STATUS "run ${run}: ${wrote}")
endforeach()
foreach(ext tavrin mid)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a.${ext} ${WORK}/b.${ext}
        RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
        message(FATAL_ERROR "two runs wrote different .${ext} files")
    endif()
endforeach()
execute_process(COMMAND ${CHECK} ${WORK}/a.tavrin ${WORK}/a.mid RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the files do not read back:\n${out}${err}")
endif()
message(STATUS "${out}")
