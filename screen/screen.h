// The screen library: the fourteen routines through which every program draws
// its screens, the client side of the screen service (service.h). Arguments
// come in the order of the routine table; results go into the caller's
// integer variables (0 = success).
#pragma once

#include <cstdint>
#include <string_view>

namespace vx {

void screen_define(int16_t screen, int16_t display_kind, int16_t style_byte, int16_t frame_attr,
                   int16_t highlight_attr, int16_t normal_attr, std::string_view file_name, int16_t& result);
void screen_goto_line(int16_t screen, int16_t first_line, int16_t& result);
void screen_show(int16_t screen);
void screen_write(int16_t screen, int16_t row, int16_t column, int16_t attr, std::string_view text);
void screen_write_marked(int16_t screen, int16_t row, int16_t column, int16_t highlight_attr, int16_t attr,
                         std::string_view text);
void screen_second_page();
void screen_write_status(int16_t screen, int16_t column, std::string_view text);
void screen_write_title(int16_t screen, int16_t column, std::string_view text);
void screen_write_displayed(int16_t row, int16_t column, int16_t attr, std::string_view text);
void screen_load_file(int16_t screen, std::string_view file_name);
void screen_set_colours(int16_t screen, int16_t frame_attr, int16_t highlight_attr, int16_t normal_attr);
void service_probe(int16_t& display_kind, int16_t& drive, int16_t& screen_count, int16_t& capacity,
                   int16_t& coprocessor, int16_t& figure_5, int16_t& figure_6, int16_t& result);
void file_has_data(std::string_view file_name, int16_t& result);
void service_bind(int16_t drive, int16_t& result);

}  // namespace vx
