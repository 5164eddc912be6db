# Applied to every target the project defines.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
                    -Woverloaded-virtual -Wnull-dereference)
if(ONDREL_WERROR)
    add_compile_options(-Werror)
endif()
if(ONDREL_SANITIZE)
    # -O1: the suite runs several times faster than at -O0, and the reports keep their lines.
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=all -O1)
    add_link_options(-fsanitize=address,undefined)
endif()
