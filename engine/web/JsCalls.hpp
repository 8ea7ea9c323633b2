/*
 * C linkage keeps these names unmangled so the page's script can supply them; text passed with a
 * length need not end in a null, while storage keys and values cross as null-terminated strings.
 */
#pragma once
// The functions engine/web/library.js gives the C++ side.
#include <cstdint>

extern "C" {
void nb_boot();
void nb_wake();
void nb_run_now();
double nb_now_ms();
// A negative number or NaN means no seed: SeedFromAddress tests !(s >= 0), which catches both.
double nb_url_seed();
void nb_log(const char* text, int length);
void nb_open_url(const char* url, int length);
void nb_first_frame(double ms);
void nb_frame_drawn(int frames, int drawn, double pixels);
void nb_acquire_lock();

void nb_clip_begin(const int* rects, int count);
void nb_clip_end();
void nb_fill_pixels(float x, float y, float w, float h, int r, int g, int b, float a);
void nb_shape(int shape, float tlx, float tly, float trx, float try_, float blx, float bly, float w, float h,
              float radius, float band, int r, int g, int b, float a);
void nb_bitmap(double id, const std::uint8_t* rgba, int width, int height, float tlx, float tly, float trx,
               float try_, float blx, float bly, float w, float h, int r, int g, int b, float a);
void nb_forget_bitmap(double id);
void nb_text(const char* text, int length, float tlx, float tly, float trx, float try_, float blx, float bly,
             float w, float h, float size, float scale, int bold, int align, int r, int g, int b, float a);

// Zero means the sound could not be played; WebAudio then stays silent and makes no further calls.
int nb_audio_play(int id, const float* samples, int count, int sampleRate, float pitch, float volume);
void nb_audio_forget(int id);

int nb_storage_count();
// Malloc'd for the caller, who must free it as Take does; null stands for no string.
char* nb_storage_key(int index);
char* nb_storage_get(const char* key);
int nb_storage_set(const char* key, const char* value);
void nb_storage_remove(const char* key);
}
