# Draws the icons from SVG into KLASOR with ARAC and fails when the kept ICO differs from the drawn one.
file(MAKE_DIRECTORY "${KLASOR}")
execute_process(COMMAND "${ARAC}" "${SVG}" "${KLASOR}" COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 "${KLASOR}/talvik.ico" cizilen)
file(SHA256 "${ICO}" tutulan)
if(NOT cizilen STREQUAL tutulan)
  message(FATAL_ERROR "simge/talvik.ico talvik.svg'den çizilenle aynı değil: scripts/simge.sh ile yeniden çizin")
endif()
