// The size dialog of Alt+N: glyph width, glyph height, glyph count.
#include "dialog.h"
#include "hangul.h"
#include "main_size.h"

int16_t answer(const char* text) {
    // Only the low 16 bits are kept, so the sum may wrap freely (unsigned:
    // no overflow however many digits are typed).
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) text++;
    uint16_t sign = 1;
    if (*text == '-' || *text == '+') sign = (*text++ == '-') ? 0xFFFF : 1;
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) value = uint16_t(value * 10u + uint16_t(*text - '0'));
    return (int16_t)uint16_t(value * sign);
}

struct question {
    const char* prompt;
    int16_t max;  // largest valid answer
};

static const question questions[3] = {
    {"폰트의 가로 크기는 ? "_jh, 300},
    {"폰트의 세로 크기는 ? "_jh, 300},
    {"폰트의 전체 갯수는 ? "_jh, 32767},
};

int16_t newvalue(int16_t* x, int16_t* y, int16_t* n) {
    int16_t* out[3] = {x, y, n};
    char text[31];
    for (int16_t q = 0; q < 3; q++) {
        int16_t value;
        do {
            if (!askline(questions[q].prompt, text)) return 0;
            value = answer(text);
        } while (value < 1 || value > questions[q].max);
        *out[q] = value;
    }
    return 1;
}
