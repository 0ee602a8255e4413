if(VELMARK_SANITIZE AND VELMARK_TSAN)
  message(FATAL_ERROR "VELMARK_SANITIZE and VELMARK_TSAN cannot be combined")
endif()

if(VELMARK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(VELMARK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
endif()
