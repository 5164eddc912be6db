# The Debian package: `cpack -G DEB` (or plain `cpack`) in the build directory turns what
# `cmake --install` puts in place into ondrel_<version>_<architecture>.deb below /usr.

include(GNUInstallDirs)

set(ONDREL_PACKAGE_MAINTAINER "The Ondrel developers <maintainers@ondrel.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondrel)
set(CPACK_PACKAGE_VENDOR "The Ondrel developers")
set(CPACK_PACKAGE_CONTACT "${ONDREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "front end for the KOVA rule learner and the PELTRIX pre-processor")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; the first line of the control field is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Ondrel is a desktop program that starts the KOVA learner engine, which
learns rules from a training data file and tests them against a testing
data file, and the PELTRIX pre-processor, which describes a data file and
partitions it into training and testing sets. It shows the tools' output,
the elapsed time, the learned concepts and the progress, views and edits
data files and their learning parameters, cross-validates (KOVA learns and
tests on every fold of a data file, the folds side by side, with their
recognition rates and confusion matrices), and leads through a learning or
testing task step by step.

Stand-in versions of both tools are installed in
/usr/${CMAKE_INSTALL_LIBDIR}/ondrel/tools, and the Settings dialog offers
them. The ARFF converter arff2dat turns ARFF files into data files;
ondrel-experiment runs several data files under several parameter variants
through repeated cross-validation and tests the differences; ondrel-rules
lists a rule file's rules with their coverage and precision on data files.
Sample data files are in /usr/share/doc/ondrel/examples.")
# Experiments run on a Slurm cluster through sbatch, squeue and scancel, which only a machine
# that submits to a cluster needs.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "slurm-client")
# The libraries, Qt's window-system plugin among them (libqt6gui6), come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
