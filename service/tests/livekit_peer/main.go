// A minimal real LiveKit participant for the service's voice tests: it joins a room with a
// service-issued token over LiveKit's signalling WebSocket, connects its WebRTC transports on
// loopback, and (with -publish) publishes a silent microphone track, or (with -opus FILE) a
// microphone track whose packets come, already encoded, from an Ogg/Opus file it loops: the
// voice benchmark's light talkers. It prints one line per milestone on stdout ("connected",
// "published <track sid>") and stays in the room until its standard input closes or it gets
// SIGTERM; then it says goodbye and leaves.
package main

import (
	"encoding/json"
	"errors"
	"flag"
	"fmt"
	"io"
	"net/url"
	"os"
	"os/signal"
	"sync"
	"syscall"
	"time"

	"github.com/gorilla/websocket"
	"github.com/livekit/protocol/livekit"
	"github.com/pion/ice/v4"
	"github.com/pion/interceptor"
	"github.com/pion/webrtc/v4"
	"github.com/pion/webrtc/v4/pkg/media"
	"google.golang.org/protobuf/proto"
)

// opusPackets splits an Ogg stream into its packets and drops the two header packets
// (identification and comments), leaving the audio packets in order.
func opusPackets(data []byte) ([][]byte, error) {
	var packets [][]byte
	var partial []byte
	for len(data) > 0 {
		if len(data) < 27 || string(data[:4]) != "OggS" {
			return nil, errors.New("not an Ogg stream")
		}
		segments := int(data[26])
		if len(data) < 27+segments {
			return nil, errors.New("truncated Ogg page header")
		}
		table := data[27 : 27+segments]
		body := data[27+segments:]
		for _, lacing := range table {
			if int(lacing) > len(body) {
				return nil, errors.New("truncated Ogg page")
			}
			partial = append(partial, body[:lacing]...)
			body = body[lacing:]
			if lacing < 255 {
				packets = append(packets, partial)
				partial = nil
			}
		}
		data = body
	}
	if len(packets) < 3 {
		return nil, errors.New("no audio packets in the Ogg stream")
	}
	if string(packets[0][:min(8, len(packets[0]))]) != "OpusHead" {
		return nil, errors.New("the Ogg stream does not carry Opus")
	}
	return packets[2:], nil
}

type peer struct {
	ws         *websocket.Conn
	writeMu    sync.Mutex
	publisher  *webrtc.PeerConnection
	subscriber *webrtc.PeerConnection
	pending    map[livekit.SignalTarget][]webrtc.ICECandidateInit
	pendingMu  sync.Mutex
}

func fail(format string, args ...any) {
	fmt.Fprintf(os.Stderr, "livekit-peer: "+format+"\n", args...)
	os.Exit(1)
}

func say(line string) {
	fmt.Println(line)
}

func (p *peer) send(request *livekit.SignalRequest) {
	data, err := proto.Marshal(request)
	if err != nil {
		fail("encode: %v", err)
	}
	p.writeMu.Lock()
	defer p.writeMu.Unlock()
	if err := p.ws.WriteMessage(websocket.BinaryMessage, data); err != nil {
		fmt.Fprintf(os.Stderr, "livekit-peer: send: %v\n", err)
	}
}

func (p *peer) target(t livekit.SignalTarget) *webrtc.PeerConnection {
	if t == livekit.SignalTarget_SUBSCRIBER {
		return p.subscriber
	}
	return p.publisher
}

func (p *peer) newConnection(api *webrtc.API, target livekit.SignalTarget) *webrtc.PeerConnection {
	// No ICE servers: everything happens on loopback.
	pc, err := api.NewPeerConnection(webrtc.Configuration{})
	if err != nil {
		fail("peer connection: %v", err)
	}
	pc.OnICECandidate(func(c *webrtc.ICECandidate) {
		if c == nil {
			return
		}
		init, _ := json.Marshal(c.ToJSON())
		p.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Trickle{Trickle: &livekit.TrickleRequest{
			CandidateInit: string(init), Target: target}}})
	})
	return pc
}

func (p *peer) flushCandidates(target livekit.SignalTarget) {
	p.pendingMu.Lock()
	list := p.pending[target]
	delete(p.pending, target)
	p.pendingMu.Unlock()
	for _, c := range list {
		if err := p.target(target).AddICECandidate(c); err != nil {
			fmt.Fprintf(os.Stderr, "livekit-peer: candidate: %v\n", err)
		}
	}
}

func (p *peer) addCandidate(t *livekit.TrickleRequest) {
	var c webrtc.ICECandidateInit
	if err := json.Unmarshal([]byte(t.CandidateInit), &c); err != nil {
		return
	}
	pc := p.target(t.Target)
	p.pendingMu.Lock()
	if pc.RemoteDescription() == nil {
		p.pending[t.Target] = append(p.pending[t.Target], c)
		p.pendingMu.Unlock()
		return
	}
	p.pendingMu.Unlock()
	if err := pc.AddICECandidate(c); err != nil {
		fmt.Fprintf(os.Stderr, "livekit-peer: candidate: %v\n", err)
	}
}

func (p *peer) publish(track *webrtc.TrackLocalStaticSample, packets [][]byte) {
	if _, err := p.publisher.AddTrack(track); err != nil {
		fail("add track: %v", err)
	}
	offer, err := p.publisher.CreateOffer(nil)
	if err != nil {
		fail("offer: %v", err)
	}
	if err := p.publisher.SetLocalDescription(offer); err != nil {
		fail("local offer: %v", err)
	}
	p.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Offer{Offer: &livekit.SessionDescription{
		Type: "offer", Sdp: offer.SDP}}})
	if len(packets) == 0 {
		// Opus silence, so the track carries real packets.
		packets = [][]byte{{0xf8, 0xff, 0xfe}}
	}
	go func() {
		// One 20 ms packet per tick, looping.
		next := 0
		for range time.Tick(20 * time.Millisecond) {
			if err := track.WriteSample(media.Sample{Data: packets[next], Duration: 20 * time.Millisecond}); err != nil {
				return
			}
			next = (next + 1) % len(packets)
		}
	}()
}

func main() {
	server := flag.String("url", "", "LiveKit ws:// address")
	token := flag.String("token", "", "access token")
	publish := flag.Bool("publish", false, "publish a silent microphone track")
	opusFile := flag.String("opus", "", "publish the 20 ms packets of this Ogg/Opus file, looped, as the microphone")
	flag.Parse()
	if *server == "" || *token == "" {
		fail("usage: livekit-peer -url ws://HOST:PORT -token TOKEN [-publish | -opus FILE]")
	}
	var packets [][]byte
	if *opusFile != "" {
		data, err := os.ReadFile(*opusFile)
		if err != nil {
			fail("opus file: %v", err)
		}
		if packets, err = opusPackets(data); err != nil {
			fail("opus file: %v", err)
		}
		*publish = true
	}

	query := url.Values{"access_token": {*token}, "protocol": {"15"}, "auto_subscribe": {"1"}, "sdk": {"go"}, "version": {"2.0.0"}}
	ws, _, err := websocket.DefaultDialer.Dial(*server+"/rtc?"+query.Encode(), nil)
	if err != nil {
		fail("connect: %v", err)
	}
	p := &peer{ws: ws, pending: map[livekit.SignalTarget][]webrtc.ICECandidateInit{}}

	settings := webrtc.SettingEngine{}
	settings.SetIncludeLoopbackCandidate(true)
	settings.SetICEMulticastDNSMode(ice.MulticastDNSModeDisabled)
	settings.SetNetworkTypes([]webrtc.NetworkType{webrtc.NetworkTypeUDP4, webrtc.NetworkTypeTCP4})
	mediaEngine := &webrtc.MediaEngine{}
	if err := mediaEngine.RegisterDefaultCodecs(); err != nil {
		fail("codecs: %v", err)
	}
	// The default interceptors send RTCP sender reports, as every browser does: receivers map
	// the sender's RTP time onto their clocks with them.
	registry := &interceptor.Registry{}
	if err := webrtc.RegisterDefaultInterceptors(mediaEngine, registry); err != nil {
		fail("interceptors: %v", err)
	}
	api := webrtc.NewAPI(webrtc.WithSettingEngine(settings), webrtc.WithMediaEngine(mediaEngine), webrtc.WithInterceptorRegistry(registry))
	p.publisher = p.newConnection(api, livekit.SignalTarget_PUBLISHER)
	p.subscriber = p.newConnection(api, livekit.SignalTarget_SUBSCRIBER)

	var once sync.Once
	connected := func(state webrtc.PeerConnectionState) {
		if state == webrtc.PeerConnectionStateConnected {
			once.Do(func() { say("connected") })
		}
	}
	p.subscriber.OnConnectionStateChange(connected)
	p.publisher.OnConnectionStateChange(connected)
	p.subscriber.OnTrack(func(remote *webrtc.TrackRemote, _ *webrtc.RTPReceiver) {
		go func() {
			buffer := make([]byte, 1500)
			for {
				if _, _, err := remote.Read(buffer); err != nil {
					return
				}
			}
		}()
	})

	microphone, err := webrtc.NewTrackLocalStaticSample(webrtc.RTPCodecCapability{MimeType: webrtc.MimeTypeOpus, ClockRate: 48000, Channels: 2}, "microphone", "peer")
	if err != nil {
		fail("track: %v", err)
	}

	done := make(chan struct{})
	go func() {
		defer close(done)
		for {
			_, data, err := ws.ReadMessage()
			if err != nil {
				return
			}
			var response livekit.SignalResponse
			if err := proto.Unmarshal(data, &response); err != nil {
				continue
			}
			switch message := response.Message.(type) {
			case *livekit.SignalResponse_Join:
				interval := time.Duration(message.Join.PingInterval) * time.Second
				if interval <= 0 {
					interval = 5 * time.Second
				}
				go func() {
					for range time.Tick(interval) {
						p.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Ping{Ping: time.Now().UnixMilli()}})
					}
				}()
				if *publish {
					p.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_AddTrack{AddTrack: &livekit.AddTrackRequest{
						Cid: "microphone", Name: "microphone", Type: livekit.TrackType_AUDIO, Source: livekit.TrackSource_MICROPHONE}}})
				}
			case *livekit.SignalResponse_TrackPublished:
				say("published " + message.TrackPublished.Track.GetSid())
				p.publish(microphone, packets)
			case *livekit.SignalResponse_Offer:
				offer := webrtc.SessionDescription{Type: webrtc.SDPTypeOffer, SDP: message.Offer.Sdp}
				if err := p.subscriber.SetRemoteDescription(offer); err != nil {
					fail("remote offer: %v", err)
				}
				p.flushCandidates(livekit.SignalTarget_SUBSCRIBER)
				answer, err := p.subscriber.CreateAnswer(nil)
				if err != nil {
					fail("answer: %v", err)
				}
				if err := p.subscriber.SetLocalDescription(answer); err != nil {
					fail("local answer: %v", err)
				}
				p.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Answer{Answer: &livekit.SessionDescription{
					Type: "answer", Sdp: answer.SDP, Id: message.Offer.Id}}})
			case *livekit.SignalResponse_Answer:
				answer := webrtc.SessionDescription{Type: webrtc.SDPTypeAnswer, SDP: message.Answer.Sdp}
				if err := p.publisher.SetRemoteDescription(answer); err != nil {
					fail("remote answer: %v", err)
				}
				p.flushCandidates(livekit.SignalTarget_PUBLISHER)
			case *livekit.SignalResponse_Trickle:
				p.addCandidate(message.Trickle)
			case *livekit.SignalResponse_Mute:
				say(fmt.Sprintf("muted %s %v", message.Mute.Sid, message.Mute.Muted))
			case *livekit.SignalResponse_Leave:
				say("removed")
				return
			}
		}
	}()

	stdinClosed := make(chan struct{})
	go func() {
		io.Copy(io.Discard, os.Stdin)
		close(stdinClosed)
	}()
	signals := make(chan os.Signal, 1)
	signal.Notify(signals, syscall.SIGTERM, syscall.SIGINT)
	select {
	case <-stdinClosed:
	case <-signals:
	case <-done:
	}
	p.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Leave{Leave: &livekit.LeaveRequest{
		Reason: livekit.DisconnectReason_CLIENT_INITIATED, Action: livekit.LeaveRequest_DISCONNECT}}})
	p.publisher.Close()
	p.subscriber.Close()
	ws.Close()
}
