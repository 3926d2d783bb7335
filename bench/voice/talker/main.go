// A light remote talker for the voice benchmark: it joins a LiveKit room with a service-issued
// token and publishes a microphone track whose packets come, already encoded, from an Ogg/Opus
// file that it loops forever (one 20 ms packet per tick). No capture, no encoder and no
// subscriptions, so the talkers cost the machine little next to the clients being measured.
// It prints "connected" and "published <track sid>" on stdout and leaves when its standard
// input closes or it gets SIGTERM.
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

func fail(format string, args ...any) {
	fmt.Fprintf(os.Stderr, "talker: "+format+"\n", args...)
	os.Exit(1)
}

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

type talker struct {
	ws         *websocket.Conn
	writeMu    sync.Mutex
	publisher  *webrtc.PeerConnection
	subscriber *webrtc.PeerConnection
	pendingMu  sync.Mutex
	pending    map[livekit.SignalTarget][]webrtc.ICECandidateInit
}

func (t *talker) send(request *livekit.SignalRequest) {
	data, err := proto.Marshal(request)
	if err != nil {
		fail("encode: %v", err)
	}
	t.writeMu.Lock()
	defer t.writeMu.Unlock()
	if err := t.ws.WriteMessage(websocket.BinaryMessage, data); err != nil {
		fmt.Fprintf(os.Stderr, "talker: send: %v\n", err)
	}
}

func (t *talker) target(target livekit.SignalTarget) *webrtc.PeerConnection {
	if target == livekit.SignalTarget_SUBSCRIBER {
		return t.subscriber
	}
	return t.publisher
}

func (t *talker) connection(api *webrtc.API, target livekit.SignalTarget) *webrtc.PeerConnection {
	pc, err := api.NewPeerConnection(webrtc.Configuration{})
	if err != nil {
		fail("peer connection: %v", err)
	}
	pc.OnICECandidate(func(c *webrtc.ICECandidate) {
		if c == nil {
			return
		}
		init, _ := json.Marshal(c.ToJSON())
		t.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Trickle{Trickle: &livekit.TrickleRequest{
			CandidateInit: string(init), Target: target}}})
	})
	return pc
}

// Candidates that arrive before the remote description wait until it is set.
func (t *talker) addCandidate(trickle *livekit.TrickleRequest) {
	var c webrtc.ICECandidateInit
	if err := json.Unmarshal([]byte(trickle.CandidateInit), &c); err != nil {
		return
	}
	pc := t.target(trickle.Target)
	t.pendingMu.Lock()
	if pc.RemoteDescription() == nil {
		t.pending[trickle.Target] = append(t.pending[trickle.Target], c)
		t.pendingMu.Unlock()
		return
	}
	t.pendingMu.Unlock()
	_ = pc.AddICECandidate(c)
}

func (t *talker) flush(target livekit.SignalTarget) {
	t.pendingMu.Lock()
	list := t.pending[target]
	delete(t.pending, target)
	t.pendingMu.Unlock()
	for _, c := range list {
		_ = t.target(target).AddICECandidate(c)
	}
}

func main() {
	server := flag.String("url", "", "LiveKit ws:// address")
	token := flag.String("token", "", "access token")
	file := flag.String("opus", "", "Ogg/Opus file of 20 ms packets to loop")
	flag.Parse()
	if *server == "" || *token == "" || *file == "" {
		fail("usage: talker -url ws://HOST:PORT -token TOKEN -opus FILE.ogg")
	}
	data, err := os.ReadFile(*file)
	if err != nil {
		fail("%v", err)
	}
	packets, err := opusPackets(data)
	if err != nil {
		fail("%s: %v", *file, err)
	}

	query := url.Values{"access_token": {*token}, "protocol": {"15"}, "auto_subscribe": {"0"}, "sdk": {"go"}, "version": {"2.0.0"}}
	ws, _, err := websocket.DefaultDialer.Dial(*server+"/rtc?"+query.Encode(), nil)
	if err != nil {
		fail("connect: %v", err)
	}
	t := &talker{ws: ws, pending: map[livekit.SignalTarget][]webrtc.ICECandidateInit{}}

	settings := webrtc.SettingEngine{}
	settings.SetIncludeLoopbackCandidate(true)
	settings.SetICEMulticastDNSMode(ice.MulticastDNSModeDisabled)
	settings.SetNetworkTypes([]webrtc.NetworkType{webrtc.NetworkTypeUDP4, webrtc.NetworkTypeTCP4})
	mediaEngine := &webrtc.MediaEngine{}
	if err := mediaEngine.RegisterDefaultCodecs(); err != nil {
		fail("codecs: %v", err)
	}
	// The default interceptors send RTCP sender reports, as every browser does: receivers map
	// the talker's RTP time onto their clocks with them.
	registry := &interceptor.Registry{}
	if err := webrtc.RegisterDefaultInterceptors(mediaEngine, registry); err != nil {
		fail("interceptors: %v", err)
	}
	api := webrtc.NewAPI(webrtc.WithSettingEngine(settings), webrtc.WithMediaEngine(mediaEngine), webrtc.WithInterceptorRegistry(registry))
	t.publisher = t.connection(api, livekit.SignalTarget_PUBLISHER)
	t.subscriber = t.connection(api, livekit.SignalTarget_SUBSCRIBER)
	var once sync.Once
	t.publisher.OnConnectionStateChange(func(state webrtc.PeerConnectionState) {
		if state == webrtc.PeerConnectionStateConnected {
			once.Do(func() { fmt.Println("connected") })
		}
	})

	microphone, err := webrtc.NewTrackLocalStaticSample(webrtc.RTPCodecCapability{MimeType: webrtc.MimeTypeOpus, ClockRate: 48000, Channels: 2}, "microphone", "talker")
	if err != nil {
		fail("track: %v", err)
	}
	publish := func() {
		if _, err := t.publisher.AddTrack(microphone); err != nil {
			fail("add track: %v", err)
		}
		offer, err := t.publisher.CreateOffer(nil)
		if err != nil {
			fail("offer: %v", err)
		}
		if err := t.publisher.SetLocalDescription(offer); err != nil {
			fail("local offer: %v", err)
		}
		t.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Offer{Offer: &livekit.SessionDescription{Type: "offer", Sdp: offer.SDP}}})
		go func() {
			next := 0
			for range time.Tick(20 * time.Millisecond) {
				if err := microphone.WriteSample(media.Sample{Data: packets[next], Duration: 20 * time.Millisecond}); err != nil {
					return
				}
				next = (next + 1) % len(packets)
			}
		}()
	}

	done := make(chan struct{})
	go func() {
		defer close(done)
		for {
			_, message, err := ws.ReadMessage()
			if err != nil {
				return
			}
			var response livekit.SignalResponse
			if proto.Unmarshal(message, &response) != nil {
				continue
			}
			switch m := response.Message.(type) {
			case *livekit.SignalResponse_Join:
				interval := time.Duration(m.Join.PingInterval) * time.Second
				if interval <= 0 {
					interval = 5 * time.Second
				}
				go func() {
					for range time.Tick(interval) {
						t.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Ping{Ping: time.Now().UnixMilli()}})
					}
				}()
				t.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_AddTrack{AddTrack: &livekit.AddTrackRequest{
					Cid: "microphone", Name: "microphone", Type: livekit.TrackType_AUDIO, Source: livekit.TrackSource_MICROPHONE}}})
			case *livekit.SignalResponse_TrackPublished:
				fmt.Println("published " + m.TrackPublished.Track.GetSid())
				publish()
			case *livekit.SignalResponse_Offer:
				if err := t.subscriber.SetRemoteDescription(webrtc.SessionDescription{Type: webrtc.SDPTypeOffer, SDP: m.Offer.Sdp}); err != nil {
					fail("remote offer: %v", err)
				}
				t.flush(livekit.SignalTarget_SUBSCRIBER)
				answer, err := t.subscriber.CreateAnswer(nil)
				if err != nil {
					fail("answer: %v", err)
				}
				if err := t.subscriber.SetLocalDescription(answer); err != nil {
					fail("local answer: %v", err)
				}
				t.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Answer{Answer: &livekit.SessionDescription{
					Type: "answer", Sdp: answer.SDP, Id: m.Offer.Id}}})
			case *livekit.SignalResponse_Answer:
				if err := t.publisher.SetRemoteDescription(webrtc.SessionDescription{Type: webrtc.SDPTypeAnswer, SDP: m.Answer.Sdp}); err != nil {
					fail("remote answer: %v", err)
				}
				t.flush(livekit.SignalTarget_PUBLISHER)
			case *livekit.SignalResponse_Trickle:
				t.addCandidate(m.Trickle)
			case *livekit.SignalResponse_Leave:
				return
			}
		}
	}()

	stdinClosed := make(chan struct{})
	go func() {
		_, _ = io.Copy(io.Discard, os.Stdin)
		close(stdinClosed)
	}()
	signals := make(chan os.Signal, 1)
	signal.Notify(signals, syscall.SIGTERM, syscall.SIGINT)
	select {
	case <-stdinClosed:
	case <-signals:
	case <-done:
	}
	t.send(&livekit.SignalRequest{Message: &livekit.SignalRequest_Leave{Leave: &livekit.LeaveRequest{
		Reason: livekit.DisconnectReason_CLIENT_INITIATED, Action: livekit.LeaveRequest_DISCONNECT}}})
	t.publisher.Close()
	t.subscriber.Close()
	ws.Close()
}
