# python3 drag_cursors.py DIR
# Draws the list box's four drag cursors: an arrow with a row (one or a
# stack of rows), and a plus for the copying ones. 32x32, 1 bit.
import struct, sys
ARROW = [
"X",
"XX",
"X.X",
"X..X",
"X...X",
"X....X",
"X.....X",
"X......X",
"X.......X",
"X........X",
"X.....XXXXX",
"X..X..X",
"X.X X..X",
"XX  X..X",
"X    X..X",
"     X..X",
"      XX",
]
def draw(multiple, copy):
    # pixel: None transparent, 0 black, 1 white
    px = [[None]*32 for _ in range(32)]
    for y,row in enumerate(ARROW):
        for x,c in enumerate(row):
            if c == 'X': px[y][x] = 0
            elif c == '.': px[y][x] = 1
    def box(x0,y0,w,h):
        for y in range(y0,y0+h):
            for x in range(x0,x0+w):
                edge = y in (y0,y0+h-1) or x in (x0,x0+w-1)
                px[y][x] = 0 if edge else 1
    if multiple:
        box(14,16,14,6); box(12,19,14,6); box(10,22,14,6)
    else:
        box(10,20,16,7)
    if copy:
        box(24,24,8,8)
        for i in range(26,30): px[27][i] = 0; px[28][i] = 0
        for i in range(26,30): px[i][27] = 0; px[i][28] = 0
    xor = bytearray(); andm = bytearray()
    for y in range(31,-1,-1):
        xb = 0; ab = 0; xrow = bytearray(); arow = bytearray()
        for x in range(32):
            p = px[y][x]
            xbit = 1 if p == 1 else 0
            abit = 1 if p is None else 0
            xb = (xb<<1)|xbit; ab = (ab<<1)|abit
            if x % 8 == 7:
                xrow.append(xb); arow.append(ab); xb = ab = 0
        xor += xrow; andm += arow
    hdr = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, len(xor)+len(andm), 0, 0, 2, 0)
    pal = bytes([0,0,0,0, 255,255,255,0])
    body = hdr + pal + bytes(xor) + bytes(andm)
    return struct.pack('<HHH',0,2,1) + struct.pack('<BBBBHHII',32,32,2,0,0,0,len(body),22) + body
out = sys.argv[1]
for name, m, c in [('drag_single',0,0),('drag_multiple',1,0),('drag_single_cp',0,1),('drag_multiple_cp',1,1)]:
    open(f'{out}/{name}.cur','wb').write(draw(m,c))
