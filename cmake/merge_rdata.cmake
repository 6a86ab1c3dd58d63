# Runs before the stub is linked: moves every object's read-only data into its code section.
# Each section of a PE file is padded to 512 bytes on disk; one section less is a smaller stub.
# Renaming is idempotent, so objects that were renamed by an earlier link are left as they are.
string(REPLACE "|" ";" objects "${OBJECTS}")
foreach(object IN LISTS objects)
  execute_process(COMMAND "${OBJCOPY}" --rename-section .rdata=.text$zrdata "${object}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objcopy could not rename the read-only data of ${object}")
  endif()
endforeach()
