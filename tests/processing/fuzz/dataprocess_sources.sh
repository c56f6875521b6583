# Sourced by the fuzz scripts of the areas whose harnesses drive the whole data-processing
# library (the control object pulls in every device and filter): the sources the base area's
# script does not build already, the test support the harnesses use, and the libraries they need.
dp=$root/dataprocess
# The object detector colours its maps with the common library's imaging tables.
sources="$(ls "$root"/common/imaging/*.cpp | tr '\n' ' ')"
for folder in math algorithms acquisition acquisition/devices filters processing control; do
  sources+="$(ls "$dp/$folder"/*.cpp | tr '\n' ' ')"
done
sources+="$root/tests/support/PipelineTestKit.cpp $root/tests/support/FolderSnapshot.cpp $root/tests/support/ReplayEnd.cpp"
export FUZZ_EXTRA_SOURCES="${FUZZ_EXTRA_SOURCES:-} $sources"
export FUZZ_EXTRA_FLAGS="${FUZZ_EXTRA_FLAGS:-} $(pkg-config --cflags libusb-1.0 fftw3)"
export FUZZ_EXTRA_LIBS="${FUZZ_EXTRA_LIBS:-} $(pkg-config --libs libusb-1.0 fftw3) -lz -lgif"
