#!/usr/bin/python3
"""Reference samples of one ulvara voice at the doubled rate (Synth::sample).

A second, plain implementation of the voice (notes, glide, envelopes, LFO,
vibrato, oscillators, noise, filter and output level), written apart from the
C++ code, plays four scripted scenes; every 32nd sample is kept. The scenes
are repeated in UlvaraSynthTest.cpp; keep the two in step.

Run: python3 make_ulvara_voice_ref.py > ulvara_voice_ref.txt
"""
import math
PI = math.pi
def lin(X, Y, x):
    if x <= X[0]: return Y[0]
    if x >= X[-1]: return Y[-1]
    for i in range(1, len(X)):
        if x <= X[i]:
            t = (x - X[i-1]) / (X[i] - X[i-1])
            return Y[i-1] + t * (Y[i] - Y[i-1])
def blep(t, h):
    if t < h: return 2*t/h - (t/h)**2 - 1
    if t > 1 - h: return ((t-1)/h)**2 + 2*(t-1)/h + 1
    return 0.0
def frac(x): return x - math.trunc(x)
T = {}
T['VCO1_TUNE_LOGF'] = [5.031359714, 5.531359714, 5.614693047, 6.031359714, 6.531359714, 7.031359714, 7.531359714, 8.031359714, 8.531359714, 8.614693047, 9.031359714, 9.531359714, 10.03135971, 10.53135971, 10.61469305, 11.03135971]
T['VCO1_TUNE_C'] = [-0.6128619449, 0.2492606854, 0.4038788511, 0.0002793500449, -0.924754779, -1.829453236, -2.369188244, -2.817157106, -3.128082111, -3.128777133, -3.306438868, -3.464577864, -3.561690441, -3.638345267, -3.63271959, -3.683981318]
T['VCO2_TUNE_LOGF'] = [6.031359714, 8.031359714, 8.831359714, 10.03135971]
T['VCO2_TUNE_C'] = [-3.89003453, -1.415146566, -0.9331003593, -0.5823384219]
T['OSC_LVL_LOGF'] = [5.031218731, 5.529820947, 6.031218731, 6.531381461, 7.031218731, 7.530601415, 8.030667136, 8.530601415, 9.030667136, 9.530796466, 10.03080505, 10.53079647, 11.0307361, 11.53074771, 12.03077058, 13.03075334, 13.53101587]
T['OSC_LVL_DB'] = [-0.1401220165, -0.03387088288, 0, -0.005153600881, -0.03806220943, -0.09697591559, -0.1876747448, -0.3208737704, -0.5152085238, -0.79981045, -1.220927478, -1.803988721, -2.717516486, -4.158514341, -6.551309542, -20.66744458, -120]
FM_X = [0.2, 0.4, 0.5, 0.6, 0.8, 1]
FM_ENV_CAL = [0.9437118102, 1.015950422, 1.019786953, 1.018942818, 1.011291944, 1.001581686]
FM_LFO_CAL = [0.9320204878, 1.002108084, 1.011943261, 1.014077471, 1.012794761, 1.007303748]
ENV2VCF_D = [0.5, 0.55, 0.6, 0.65, 0.675, 0.7, 0.75, 0.8, 0.9, 1]
ENV2VCF_DV = [0, 0.1528160429, 0.2627207421, 0.3522961928, 0.3923988884, 0.4305194583, 0.4999756758, 0.5642374712, 0.6927610619, 0.75]
VCF_MAP_V = [0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.375, 0.4, 0.45, 0.5, 0.55, 0.6, 0.625, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1]
VCF_MAP_F_LOG = [5.321928095, 5.321928095, 5.392317423, 5.672425342, 6.040114324, 6.799178644, 7.595314404, 8.396012021, 8.774504141, 9.131449371, 9.793697811, 10.39592599, 10.94161234, 11.44369502, 11.68247958, 11.90708052, 12.33688705, 12.73935193, 13.1140846, 13.46612958, 13.79940272, 14.11039938, 14.4252159]
VEL_X = [1, 32, 64, 96, 127]
VEL_CUT_P05 = [0.00005141198384, 0.04638172601, 0.3474003224, 1.034038704, 2.00439223]
VEL_CUT_P1 = [0.001459555292, 0.1769516648, 1.191142503, 2.906553616, 3.727883135]
VEL_CUT_M1 = [0.001209143384, -0.1878776125, -2.008993825, -5.088531161, -5.090181384]
AT_X = [0, 32, 64, 96, 127]
AT_CUT_P05 = [-0.001207662793, 0.3460818935, 1.183477661, 2.202194037, 3.180982212]
AT_CUT_P1 = [0, 0.6512230228, 2.027194405, 3.445495508, 3.726772942]
AT_CUT_M1 = [0.0002239556453, -0.8354559808, -5.088649917, -5.089029455, -5.089730102]
VCF_RES = [0, 0.25, 0.5, 0.6, 0.75, 0.9, 1]
VCF_Q = [0.46, 0.6, 1.76282068, 2.638451781, 4.830219048, 7.72622519, 10.58837848]
VEL_AMP_P05 = [0.007706415431, 1.314050819, 3.290956219, 5.308801322, 5.952945289]
VEL_AMP_P1 = [0.01576797934, 2.451825243, 5.650069384, 5.953059338, 5.953017523]
VEL_AMP_M05 = [-0.007944382361, -1.553213249, -5.417352301, -16.71075567, -120]
VEL_AMP_M1 = [-0.01586281889, -3.450644367, -23.08461813, -120, -120]
TRK_AMT = [0, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1]
TRK_NOTES = [36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96]
TRK_SHIFT = [
[3.012616306, 2.400632486, 1.614650702, 0.5022410774, -1.239414666, -2.561572997, -3.988605681, -5.415638366, -6.84267105, -8.269703734, -9.696736418],
[1.879590656, 1.438368502, 0.9165489549, 0.2641100414, -0.5594229591, -1.662473781, -3.216212249, -4.469492287, -5.797886932, -7.126281577, -8.454676222],
[1.086564953, 0.8072487497, 0.4981573741, 0.1290173068, -0.2638917011, -0.7208876971, -1.223400897, -1.812938972, -2.417136237, -3.105265971, -3.737440726],
[0]*11,
[-1.705246023, -1.114449143, -0.5924742983, -0.1449170612, 0.2367814008, 0.5785414049, 0.8630169091, 1.10793435, 1.331162105, 1.502261285, 1.656762924],
[-4.015599235, -2.830607379, -1.310394419, -0.2930131151, 0.4649181019, 1.058971942, 1.529637783, 1.915319165, 2.244824211, 2.489891139, 2.705739269],
[-5.096030179, -3.624387496, -2.267616386, -0.4513589864, 0.6756689792, 1.47320659, 2.074237953, 2.547007928, 2.934503941, 3.378849262, 3.808982256],
[-7.763698461, -5.543237336, -3.570309838, -0.6072478309, 0.8706124119, 1.836901844, 2.531422478, 3.063636886, 3.704055444, 4.317422965, 4.930790485]]
PORTA_V = [0, 0.02, 0.05, 0.1, 0.2, 0.3, 0.4]
PORTA_T90 = [0, 0.1176795559, 0.27599324, 0.5054692366, 1.170355255, 1.560719097, 2.033802947]
R = [0, 2, 5, 7, 10, 12, 14, 17, 19, 22, 24, 26, 29, 31, 34, 36, 38, 41, 43, 46, 48]
SYNCQ = [4, 3, 2, 2, 1.75, 1.5, 1.5, 1.25, 1, 0.75, 0.5, 0.5, 0.375, 0.25, 0.25, 0.1875, 0.125, 0.0833333333, 0.0625, 0.0625, 0.03125]
def lround(x): return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))
def cr(x, xs, ys):
    n = len(xs)
    if x <= xs[0]: return ys[0]
    if x >= xs[-1]: return ys[-1]
    i = 0
    while not (xs[i] <= x < xs[i+1]): i += 1
    u = (x - xs[i]) / (xs[i+1] - xs[i])
    y0 = ys[i-1] if i > 0 else 2*ys[0] - ys[1]
    y1 = ys[i]; y2 = ys[i+1]
    y3 = ys[i+2] if i + 2 < n else 2*ys[n-1] - ys[n-2]
    return 0.5*((-y0 + 3*y1 - 3*y2 + y3)*u**3 + (2*y0 - 5*y1 + 4*y2 - y3)*u**2 + (y2 - y0)*u + 2*y1)
import struct
def f32(x): return struct.unpack('f', struct.pack('f', x))[0]
DEF = {0:.5,1:.5,2:.5,3:.5,4:.5,5:.5,6:.5,7:.5,8:.5,12:.7,16:.5,19:0.0222222228,20:1,21:0,22:0.0222222228,23:1,24:0.159663871,26:0.666666687,27:.5,30:.5,41:.5,43:.5,45:.5,46:.5,47:.5,48:.5,49:.5,50:.5,51:.5,52:.5,54:.5,55:.5,58:.5,59:.5,60:0.496062994,62:.5,63:.5,66:0.411764741,75:0.0416666679,76:.5,87:.7,88:.7}
def f(c): return 440 * 2**((c - 6900)/1200)
class Env:
    def __init__(s): s.stage=0; s.level=0.0; s.gap=0.0
class Voice:
    def __init__(s, sr):
        s.sr = sr; s.over = 2*sr; s.dt = 1/s.over
        s.p = [f32(DEF.get(i, 0.0)) for i in range(93)]
        s.held=[]; s.note=-1; s.vel=100; s.gate=False; s.pitch=6000.0
        s.gtarget=6000.0; s.gel=0.0; s.gdur=0.0; s.gs=1.0; s.gt=1.0
        s.bend=0.0; s.P=0; s.tempo=120.0
        s.e1=Env(); s.e2=Env(); s.lph=0.0; s.lheld=0.0; s.lage=1e9; s.vph=0.0
        s.ph=[0.0,0.0,0.0]; s.D=[0.0,0.0]; s.b=[0.0]*7; s.s1=0.0; s.s2=0.0
        s.lpm=[0.0,0.0]; s.ym=[0.0,0.0]; s.bpm=[0.0,0.0]
        s.gd=[11,23]; s.gn=12345; s.gl=777
        w = 2*PI*0.390625*sr/s.over; a = math.sin(w)/1.41421356; cw=math.cos(w)
        s.sb0=(1-cw)/2/(1+a); s.sb1=(1-cw)/(1+a); s.sb2=s.sb0; s.sa1=-2*cw/(1+a); s.sa2=(1-a)/(1+a)
    def setParam(s,i,v):
        if 0<=i<93: s.p[i]=min(max(v,0.0),1.0)
    def mono(s): return s.p[61] < 0.525
    def select(s):
        if not s.held: return -1
        a=s.p[62]
        if a<0.275: return min(s.held)
        if a<0.725: return s.held[-1]
        return max(s.held)
    def noteOn(s,n,v):
        if v<=0: return s.noteOff(n)
        if n in s.held: s.held.remove(n)
        s.held.append(n)
        s.start(s.select(), v, s.mono() and s.gate)
    def noteOff(s,n):
        if n not in s.held: return
        s.held.remove(n)
        if not s.held:
            s.gate=False
            for e in (s.e1,s.e2): e.stage=3; e.gap=0.0
            return
        c=s.select()
        if c==s.note: return
        s.start(c, s.vel, s.mono())
    def start(s,n,v,retrig):
        target=100.0*n; s.gtarget=target
        p64=s.p[64]
        t90 = 0.0 if p64<=0 else lin(PORTA_V, PORTA_T90, p64)
        if p64 >= 0.4: t90 = 2.0338029467543173
        if p64<=0 or not t90>0:
            s.pitch=target; s.gdur=0.0
        else:
            ff = 440*2**((target-6900)/1200)
            s.gel=0.0; s.gdur=t90/0.8660659830736148*(ff/261.63)**(-0.115)
            s.gs=2**(s.pitch/1200); s.gt=2**(target/1200)
        s.note=n; s.vel=v
        if s.gate:
            if not retrig: return
            for e in (s.e1,s.e2): e.stage=3; e.gap=0.0037
        else:
            for e in (s.e1,s.e2): e.stage=1; e.gap=0.0
        s.gate=True
        s.lage=0.0
        if s.p[38]>=0.5:
            sh=s.p[37]
            s.lph = 0.25 if sh<0.125 else (0.5 if 0.275<=sh<0.525 else 0.0)
        if s.p[32]>=0.5: s.ph[2]=0.0
    def pitchBend(s,val):
        rng=R[lround(20*s.p[75])]
        s.bend=(val-8192)/(8191 if val>=8192 else 8192)*rng
        s.bend=min(s.bend,36)
    def envTick(s,e,a,d,sus,k):
        vel=s.vel; factor=1.0
        if k>0: a += ((0 if vel<2 else vel-1)/126)**1.73*k*0.525
        elif k<0: factor=max(0.003, 1+k*min(1,vel/48))
        tau=max(0.0049, d*9.9036)
        if e.stage==1:
            time=factor*a*4.752
            e.level += (1-math.exp(-s.dt/max(0.00215,time)))*(1.0524-e.level)
            if e.level>=1: e.level=1.0; e.stage=2
        elif e.stage==2:
            e.level = sus+(e.level-sus)*math.exp(-s.dt/tau)
        elif e.stage==3:
            e.level *= math.exp(-s.dt/tau)
            if e.gap>0:
                e.gap-=s.dt
                if e.gap<=0: e.stage=1; e.gap=0.0
            elif e.level<1e-9:
                e.level=0.0; e.stage=0
    def rnd(s, x):
        x=(1664525*x+1013904223)&0xFFFFFFFF
        return x, (x>>8)*2**-23-1
    def sample(s):
        p=s.p; dt=s.dt; vel=s.vel; P=s.P
        if s.gdur>0 and s.gel<s.gdur:
            s.gel+=dt
            s.pitch=1200*math.log2(s.gs+(s.gt-s.gs)*min(1,s.gel/s.gdur))
        else: s.pitch=s.gtarget
        s.envTick(s.e1,p[18],p[19],p[20],2*p[48]-1)
        s.envTick(s.e2,p[21],p[22],p[23],2*p[49]-1)
        E1=s.e1.level; E2=s.e2.level
        if p[25]>=0.5: rate=s.tempo/60/(4*SYNCQ[lround(20*p[26])])
        else: rate=0.1+11.9*p[24]
        q=2*p[58]-1; PP=P/127
        if q>0: rate += (12-rate)*q*PP
        elif q<0: rate += (rate-0.1)*q*PP
        s.lph += rate*dt
        if s.lph>=1:
            s.lph -= math.floor(s.lph)
            s.gl, s.lheld = s.rnd(s.gl)
        ph=s.lph; sh=p[37]
        if sh<0.125: L=1-4*abs(ph-0.5)
        elif sh<0.275: L=math.sin(2*PI*ph)
        elif sh<0.525: L=2*ph-1
        elif sh<0.675: L=1.0 if ph<0.5 else 0.0
        elif sh<0.925: L=1.0 if ph<0.5 else -1.0
        else: L=s.lheld*0.258-0.186
        s.lage+=dt
        F = min(1,s.lage/(10*p[39]))**3 if p[39]>1e-6 else 1.0
        s.vph += (11.9*p[66]+0.1)*1.09*dt
        if s.vph>=1: s.vph-=1
        V=p[67]*117.5*(1.0247-0.051*p[66])*math.sin(2*PI*s.vph)
        v63=p[63]
        octv = -2 if v63<0.1375 else -1 if v63<0.3625 else 0 if v63<0.6375 else 1 if v63<0.8625 else 2
        tune=1200*math.log2((20*p[76]+430)/440)
        B=100*s.bend+s.pitch+1200*octv+tune
        # 1
        lfomode = p[31]>=0.275
        c3=(p[27]-0.5)*4800+B-0.72
        k=2*p[52]-1
        if k>0: c3 += k*((vel-64)*3379/63+129 if vel>64 else (vel-1)*129/63)
        f3 = rate if lfomode else f(c3)
        s.ph[2]+=f3*dt
        if s.ph[2]>=1: s.ph[2]-=1
        h3=2*f3*dt; p3=s.ph[2]
        if p[28]<0.275: w3=1-2*p3+(0 if lfomode else blep(p3,h3))
        elif p[28]<0.725: w3=math.sin(2*PI*p3)
        else: w3=(1 if p3<0.5 else -1)+(0 if lfomode else blep(p3,h3)-blep(frac(p3+0.5),h3))
        e3=w3*(E1**4 if p[30]<0.275 else E2**4 if p[30]>=0.725 else 1)
        def src(sel,E):
            if sel<0.275: return (1-0.4*max(0,E-0.95))*E**4/0.98, 1.0
            if sel<0.725: return e3*(2.5 if lfomode else 1), 1.0
            return L, F
        m1,fd1=src(p[9],E1); m2,fd2=src(p[10],E2)
        def fm(pm,pv,sel,m,fd):
            if not pm<0.5: return 0.0
            d=min(max(2*(0.5-pm)+((1-2*pv)*vel/127*0.43 if pv<0.5 else 0),0),1)
            if sel<0.275: return fd*m*(1138*d**2.6*lin(FM_X,FM_ENV_CAL,d))
            return fd*m*(452.5*d**2.58*lin(FM_X,FM_LFO_CAL,d))
        FM1=fm(p[7],p[45],p[9],m1,fd1); FM2=fm(p[8],p[46],p[10],m2,fd2)
        drift=[0,0]
        for o in range(2):
            s.gd[o], w = s.rnd(s.gd[o]); w*=1.732
            s.D[o] += (w-s.D[o])*2*PI*dt
            drift[o]=s.D[o]*0.048/math.sqrt(PI*dt)
        c1=(p[0]-0.5)*4800+B+V+FM1; c2=(p[1]-0.5)*4800+B+V+FM2
        T1=lin(T['VCO1_TUNE_LOGF'],T['VCO1_TUNE_C'],math.log2(f(c1-100*s.bend-1200*octv-tune)))
        T2=lin(T['VCO2_TUNE_LOGF'],T['VCO2_TUNE_C'],math.log2(f(c2-100*s.bend-1200*octv-tune)))
        inc1=f(c1+drift[0]+T1)*dt; inc2=f(c2+drift[1]+T2)*dt
        s.ph[0]+=inc1; wr=False
        if s.ph[0]>=1: s.ph[0]-=math.floor(s.ph[0]); wr=True
        s.ph[1]+=inc2
        if s.ph[1]>=1: s.ph[1]-=math.floor(s.ph[1])
        if p[11]>=0.5 and wr: s.ph[1]=s.ph[0]*inc2/inc1
        def pw(w,pm,m,fd):
            return min(max((0.8*w+0.02 if w<0.1 else min(0.9,w))+(m*fd*(pm-0.5)*0.376 if pm>0.5 else 0),0.02),0.98)
        pw1=pw(p[2],p[7],m1,fd1); pw2=pw(p[3],p[8],m2,fd2)
        g1=10**(6*max(0,2*p[50]-1)*(vel/127)**1.4/20)
        g2=10**(6*max(0,2*p[51]-1)*(vel/127)**1.4/20)
        if p[52]<0.5:
            dv=(vel-64)*3.8/63+3.3 if vel>64 else (vel-1)*3.3/63
            g3=10**(dv*(1-2*p[52])/20)
        else: g3=1
        def lvl(r): return 10**(lin(T['OSC_LVL_LOGF'],T['OSC_LVL_DB'],math.log2(f(r)))/20)
        L1=lvl((p[0]-0.5)*4800+B); L2=lvl((p[1]-0.5)*4800+B); L3=1 if lfomode else lvl((p[27]-0.5)*4800+B)
        def osc(phv,inc,pwv,mix):
            h=2*inc
            saw=1-2*phv+blep(phv,h)
            pul=(1 if phv<pwv else -1)+blep(phv,h)-blep(frac(phv-pwv+1),h)
            return max(0,1-2*mix)*saw+max(0,2*mix-1)*pul
        o1=osc(s.ph[0],inc1,pw1,p[4]); o2=osc(s.ph[1],inc2,pw2,p[5])
        s.gn, n = s.rnd(s.gn)
        b=s.b
        b[0]=0.99886*b[0]+0.0555179*n; b[1]=0.99332*b[1]+0.0750759*n; b[2]=0.969*b[2]+0.153852*n
        b[3]=0.8665*b[3]+0.3104856*n; b[4]=0.55*b[4]+0.5329522*n; b[5]=-0.7616*b[5]-0.016898*n
        pink=b[0]+b[1]+b[2]+b[3]+b[4]+b[5]+b[6]+0.5362*n; b[6]=0.115926*n
        noise=pink*0.11*max(0,2*p[6]-1)*0.1124/0.33
        x=0.236*(g3*max(0,1-2*p[6])*L3*w3+g1*L1*o1+g2*L2*o2)+noise
        if p[15]<0.275:
            o = lin(ENV2VCF_D,ENV2VCF_DV,p[16]) if p[16]>=0.5 else -lin(ENV2VCF_D,ENV2VCF_DV,1-p[16])
            e=E2**4*o/0.75
            h=p[12]+e*((1-p[12]) if e>=0 else p[12])
        else:
            h=p[12]+(e3 if p[15]<0.725 else L)*(p[16]-0.5)*0.5
        base=2**lin(VCF_MAP_V,VCF_MAP_F_LOG,h)
        nn=(s.note if s.note>=0 else 60)+lround(127*p[60])-63
        i=sum(1 for a in (0.25,0.375,0.5,0.625,0.75,0.875) if a<p[59])
        t=min(max((p[59]-TRK_AMT[i])/(TRK_AMT[i+1]-TRK_AMT[i]),0),1)
        a_=cr(nn,TRK_NOTES,TRK_SHIFT[i]); b_=cr(nn,TRK_NOTES,TRK_SHIFT[i+1])
        shift=a_+t*(b_-a_)
        def curve(k,X,P05,P1,M1,x):
            if k>0:
                if k<=0.5: return 2*k*lin(X,P05,x)
                return lin(X,P05,x)+2*(k-0.5)*(lin(X,P1,x)-lin(X,P05,x))
            if k<0: return -k*lin(X,M1,x)
            return 0
        vc=curve(2*p[41]-1,VEL_X,VEL_CUT_P05,VEL_CUT_P1,VEL_CUT_M1,vel)
        pc=curve(2*p[54]-1,AT_X,AT_CUT_P05,AT_CUT_P1,AT_CUT_M1,P)
        fc=2**(shift+vc+pc)*base*1.0273
        fc=min(max(fc,20),min(0.45*s.over,(s.sr/48000)**0.16*16750))
        r=lin(VCF_RES,VCF_Q,p[13])-0.46; y=fc/1347
        Q=min(0.46+r*y**(0.156 if y<1 else 0.276),16)
        g=math.tan(PI*fc/s.over); kk=1/Q+g
        hp=(x-kk*s.s1-s.s2)/(1+g*kk); bp=g*hp+s.s1; lp=g*bp+s.s2
        s.s1=bp+g*hp; s.s2=lp+g*bp
        yy=s.sb0*lp+s.sb1*s.lpm[0]+s.sb2*s.lpm[1]-s.sa1*s.ym[0]-s.sa2*s.ym[1]
        s.lpm=[lp,s.lpm[0]]; s.ym=[yy,s.ym[0]]
        if p[17]>=0.5: out=0.75*bp+0.25*s.bpm[1]
        else:
            mode=min(max(p[14]+(vel/127)**1.5*max(0,2*p[43]-1),0),1)
            out=(1-mode)*yy+mode*hp
        s.bpm=[bp,s.bpm[0]]
        kv=2*p[47]-1
        if kv>0:
            dB = 2*kv*lin(VEL_X,VEL_AMP_P05,vel) if kv<=0.5 else lin(VEL_X,VEL_AMP_P05,vel)+2*(kv-0.5)*(lin(VEL_X,VEL_AMP_P1,vel)-lin(VEL_X,VEL_AMP_P05,vel))
        elif kv<0:
            dB = 2*(-kv)*lin(VEL_X,VEL_AMP_M05,vel) if kv>=-0.5 else lin(VEL_X,VEL_AMP_M05,vel)+2*(-0.5-kv)*(lin(VEL_X,VEL_AMP_M1,vel)-lin(VEL_X,VEL_AMP_M05,vel))
        else: dB=0
        dB += (2*p[55]-1)*5.95*P/127
        return 10**(dB/20)*E1**4*math.tanh(0.53*out)/0.53*p[87]*p[88]


# Events: (kind, a, b): P set parameter a to b, N note a on with velocity b,
# F note a off, B bend to a, A channel pressure a, T tempo b, R run a samples.
SCENES = [
    ("cross_modulation", 48000.0, [
        ("P", 4, 0.2), ("P", 5, 0.9), ("P", 7, 0.2), ("P", 8, 0.8), ("P", 9, 0), ("P", 10, 1), ("P", 11, 1),
        ("P", 3, 0.05), ("P", 13, 0.7), ("P", 41, 0.9), ("P", 43, 0.8), ("P", 45, 0.2), ("P", 47, 0.85),
        ("P", 50, 0.9), ("P", 51, 0.7), ("P", 59, 0.8), ("P", 60, 0.6), ("P", 16, 0.8), ("P", 15, 0),
        ("P", 22, 0.3), ("P", 23, 0.4), ("P", 24, 0.7), ("P", 37, 0.3), ("P", 66, 0.5), ("P", 67, 0.4),
        ("P", 64, 0.15), ("P", 48, 0.8), ("P", 49, 0.2), ("P", 39, 0.01), ("N", 60, 110), ("R", 6000, 0),
        ("N", 72, 70), ("R", 6000, 0), ("B", 12000, 0), ("A", 90, 0), ("P", 54, 0.8), ("P", 55, 0.3),
        ("P", 58, 0.9), ("R", 6000, 0), ("F", 72, 0), ("R", 6000, 0), ("F", 60, 0), ("R", 6000, 0)]),
    ("osc3_bandpass", 48000.0, [
        ("P", 6, 0.2), ("P", 27, 0.3), ("P", 28, 1), ("P", 30, 1), ("P", 31, 0), ("P", 52, 0.9), ("P", 1, 0.7),
        ("P", 5, 0.0), ("P", 10, 0.5), ("P", 8, 0.1), ("P", 46, 0.3), ("P", 17, 1), ("P", 12, 0.4),
        ("P", 15, 0.5), ("P", 16, 0.2), ("P", 32, 1), ("P", 38, 1), ("P", 37, 0.0), ("P", 62, 1), ("P", 61, 0.6),
        ("P", 63, 0.8), ("P", 75, 1), ("P", 76, 0.2), ("N", 50, 40), ("R", 3000, 0), ("N", 55, 127),
        ("R", 3000, 0), ("F", 55, 0), ("R", 3000, 0), ("B", 0, 0), ("R", 3000, 0)]),
    ("noise_sync_44k", 44100.0, [
        ("P", 6, 0.9), ("P", 31, 0.5), ("P", 28, 0.5), ("P", 9, 0.5), ("P", 7, 0.3), ("P", 15, 1), ("P", 16, 0.9),
        ("P", 37, 1), ("P", 25, 1), ("P", 26, 0.85), ("T", 0, 97), ("P", 52, 0.2), ("P", 47, 0.1), ("P", 62, 0),
        ("P", 59, 0.1), ("P", 13, 1), ("P", 12, 0.9), ("N", 70, 64), ("N", 65, 80), ("R", 4000, 0),
        ("F", 65, 0), ("R", 4000, 0), ("N", 90, 100), ("R", 3000, 0), ("P", 47, 0.3), ("P", 43, 0.1),
        ("P", 14, 0.6), ("R", 3000, 0), ("F", 90, 0), ("F", 70, 0), ("R", 6000, 0)]),
    ("envelopes_glide", 48000.0, [
        ("P", 18, 0.05), ("P", 21, 0.1), ("P", 19, 0.4), ("P", 20, 0.5), ("P", 41, 0.1), ("P", 48, 0.1),
        ("P", 49, 0.9), ("P", 64, 0.6), ("P", 2, 0.03), ("P", 4, 0.8), ("P", 7, 0.9), ("P", 9, 1), ("P", 37, 0.7),
        ("P", 39, 0.05), ("P", 24, 0.95), ("P", 66, 1), ("P", 67, 1), ("P", 58, 0.1), ("P", 45, 0.0),
        ("P", 1, 0.3), ("P", 5, 0.2), ("P", 8, 0.05), ("P", 10, 0.5), ("P", 28, 0.5), ("P", 31, 0.5),
        ("P", 6, 0.3), ("P", 12, 0.55), ("P", 15, 0.8), ("P", 16, 0.1), ("N", 40, 1), ("R", 5000, 0),
        ("N", 84, 127), ("R", 5000, 0), ("A", 127, 0), ("R", 3000, 0), ("F", 84, 0), ("R", 3000, 0),
        ("N", 30, 60), ("R", 4000, 0), ("F", 30, 0), ("F", 40, 0), ("R", 8000, 0), ("N", 96, 127),
        ("R", 3000, 0)]),
]


def play(rate, events):
    v = Voice(rate)
    out = []
    for kind, a, b in events:
        if kind == "P":
            v.setParam(a, float(b))
        elif kind == "N":
            v.noteOn(a, int(b))
        elif kind == "F":
            v.noteOff(a)
        elif kind == "B":
            v.pitchBend(a)
        elif kind == "A":
            v.P = min(max(a, 0), 127)
        elif kind == "T":
            v.tempo = float(b)
        elif kind == "R":
            for _ in range(a):
                out.append(v.sample())
    return out


for name, rate, events in SCENES:
    print(name, " ".join("%.17g" % x for x in play(rate, events)[31::32]))
