// The lattice's backdrop (8-16 s): slow bands of light under the rings, brighter with the low
// notes of the music (iChannel0: the music texture, its spectrum in row 0) and turning with the
// lattice. Edit it while tirv-nextdemo runs: it is compiled again before the next frame.
// The GLSL that runs everywhere: no #version, texture2D, float literals, constant loop bounds.

// The low notes: four bins of the spectrum's lowest sixteen, 0 to 1.
float lowNotes() {
    float sum = 0.0;
    for (int i = 0; i < 4; i++)
        sum += texture2D(iChannel0, vec2((float(i) * 4.0 + 2.5) / 512.0, 0.25)).r;
    return sum / 4.0;
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 p = (2.0 * fragCoord - iResolution.xy) / iResolution.y;
    float angle = radians(lattice_spin) * 0.5;
    p = mat2(cos(angle), sin(angle), -sin(angle), cos(angle)) * p;
    float glow = backdrop_glow * (0.7 + 0.6 * lowNotes());
    float bands = 0.0;
    for (int i = 1; i <= 4; i++) {
        float k = float(i);
        bands += sin(p.x * k * 1.7 + iTime * (0.3 + 0.1 * k) + sin(p.y * k + iTime * 0.5));
    }
    bands = smoothstep(0.15, 0.85, 0.5 + 0.125 * bands);
    vec3 deep = vec3(0.0, 0.0, 0.2);
    vec3 light = vec3(0.45, 0.2, 0.7);
    vec3 colour = mix(deep, light, bands * glow);
    colour += vec3(0.15, 0.08, 0.3) * glow * exp(-3.0 * length(p));
    fragColor = vec4(colour, 1.0);
}
