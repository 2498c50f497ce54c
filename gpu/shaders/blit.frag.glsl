uniform sampler2D uTex;
uniform vec2 uMaxUV;
uniform float uOp;
in vec2 vUV;
out vec4 oCol;

void main()
{
    oCol = texture(uTex, vUV * uMaxUV) * uOp;
}
