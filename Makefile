# Thin wrapper over scripts/; see README.md.
.PHONY: play test build package
play:
	scripts/play.sh
test:
	scripts/test.sh
build:
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release
package:
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build/release --target package
