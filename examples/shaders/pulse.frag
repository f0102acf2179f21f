// Pulse: rings lit by the music's spectrum, its waveform drawn across, and trails of the frames
// before (iChannel1: this shader's own previous frame). Play it from the repository root with
//   tirv-shader examples/shaders/pulse.frag --music data/nextdemo/music.ogg
//       --sync examples/shaders/pulse.sync --channel0 music --channel1 feedback
// and edit it, or pulse.sync, while it plays. The GLSL that runs everywhere: no #version,
// texture2D, float literals, constant loop bounds.

// The music texture: row 0 the spectrum, row 1 the waveform, 0 to 1.
float spectrum(float x) {
    return texture2D(iChannel0, vec2(x, 0.25)).r;
}
float waveform(float x) {
    return texture2D(iChannel0, vec2(x, 0.75)).r;
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec2 p = (2.0 * fragCoord - iResolution.xy) / iResolution.y;
    float r = length(p);
    float a = atan(p.y, p.x);
    // Low notes in the middle, high ones outside.
    float level = 0.5 + spectrum(clamp(r * 0.3, 0.0, 1.0));
    float rings = 0.5 + 0.5 * sin(r * 18.0 - iTime * 3.0 + pulse_twist * sin(3.0 * a));
    vec3 colour = vec3(0.3 + 0.7 * level, 0.35 * rings, 0.6 + 0.4 * sin(iTime + r * 3.0));
    colour *= rings * level * pulse_gain;
    float line = 1.0 - smoothstep(0.0, 0.012, abs(uv.y - waveform(uv.x)));
    colour += vec3(0.6, 0.9, 1.0) * line * pulse_gain;
    // The last frame, drawn a little towards the middle and fading.
    vec3 last = texture2D(iChannel1, (uv - 0.5) * 0.985 + 0.5).rgb;
    fragColor = vec4(max(colour, last * pulse_trail), 1.0);
}
