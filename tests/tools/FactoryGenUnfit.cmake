# Runs the factory generator on descriptions of one sound whose every draw breaks a rule of its
# folder: the build must stop with a message that says so, names the rule and gives the closest
# draw's figures against the limit, and must not blame a lack of room.
# -DGEN=<tv8_factorygen> -DFACTORY=<factory folder> -DFIXTURES=<folder of the cases> -DWORK=<scratch>
# Each case: the fixture, then the words the message must hold after the closest draw.
set(cases
    "unfit-level.txt|breaks the level floor: held level -[0-9.]+ dBFS under the floor -1.00 dBFS with its peak \\(note or chord\\) at -[0-9.]+ dBFS against the limit -1.50 dBFS"
    "unfit-lead.txt|breaks the lead's low end: [0-9.]+ % of its power below 200 Hz, over 30 %")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 fixture)
    list(GET parts 1 rule)
    get_filename_component(name ${fixture} NAME_WE)
    set(dir ${WORK}/${name})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir}/out)
    file(COPY ${FACTORY}/padmaps.txt ${FACTORY}/beats.txt ${FACTORY}/kits.txt DESTINATION ${dir})
    configure_file(${FIXTURES}/${fixture} ${dir}/sounds.txt COPYONLY)
    execute_process(COMMAND ${GEN} ${dir} ${dir}/out RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    message(STATUS "${fixture}:\n${err}")
    if(rc EQUAL 0)
        message(FATAL_ERROR "${fixture}: the generator did not stop")
    endif()
    if(NOT err MATCHES "no draw of [a-z]+ for [A-Za-z]+/brown/[a-z]+/0 met the [A-Za-z]+ folder's rules in 48 draws; the closest, draw [0-9]+, ${rule}")
        message(FATAL_ERROR "${fixture}: the message does not say which rule no draw met")
    endif()
    if(err MATCHES "no room")
        message(FATAL_ERROR "${fixture}: the message blames a lack of room")
    endif()
    if(NOT err MATCHES "sounds with no draw that fits their folder: 1, without room: 0")
        message(FATAL_ERROR "${fixture}: the last line does not count the sound")
    endif()
endforeach()
