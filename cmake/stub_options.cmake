# The code options of the stub, in one place: the stub's build and the decoder benchmark's
# stub-options twin both take them from here, so the benchmark measures the code users run.
# stub_code_options(VARIABLE BITS) sets VARIABLE to the options for the 32- or 64-bit stub.
#
# Link-time optimisation sees the whole stub at once: it inlines across files, drops what
# nothing calls, and passes the arguments of functions that only the stub calls in registers.
# The code is generated at link time, so the same options apply there.
function(stub_code_options variable bits)
  set(options
    -Oz -fno-exceptions -fno-rtti
    -fno-stack-protector -fno-threadsafe-statics
    -fno-ident -fno-tree-loop-distribute-patterns -mno-stack-arg-probe -fomit-frame-pointer
    -flto
    # Arrays and strings at the alignment the ABI asks, not padded to 32 bytes for speed.
    -malign-data=abi
    # Unused code is gone before the linker sees it, so the functions share one section rather
    # than each padding one of its own.
    -fno-function-sections)
  # 64-bit Windows finds exception handlers by walking the stack with the image's unwind
  # tables, also through the system's frames when a dialog calls back into the stub, so the
  # tables stay. Every function costs an entry there, so inlining a function called once
  # and specialising one for its arguments measured smaller on that target.
  if(bits EQUAL 32)
    list(APPEND options
      # Measured smaller: a function called once stays a call rather than swelling its
      # caller's frame, and no copies of functions are made for particular argument values.
      -fno-inline-functions-called-once -fno-ipa-cp
      # 32-bit Windows chains its exception handlers through the frames instead; no tables.
      -fno-asynchronous-unwind-tables -fno-unwind-tables -mpreferred-stack-boundary=2
      # The compiler's default for this target, the Pentium Pro, would emit conditional moves,
      # which the 386 and 486 processors that Windows 95, 98 and NT 4 run on do not have.
      -march=i386 -mtune=generic)
  endif()
  set(${variable} ${options} PARENT_SCOPE)
endfunction()
