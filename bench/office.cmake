# The organizer at office scale: a database of 20 users and ten years made through the
# organizer's routines, the routines the windows call timed cold and warm for one user, and
# two programs sharing the file (office_bench.cpp).
add_executable(office_bench office_bench.cpp office_data.cpp)
kestrum_warnings(office_bench)
target_link_libraries(office_bench PRIVATE kestrum_app kestrum_database_builder)
