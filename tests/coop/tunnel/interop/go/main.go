// An independent tunnel peer for the co-op tunnel's interop tests and bench, built on the
// hashicorp/yamux and gorilla/websocket packages (offline, from the system's Go path).
//
// Server role (a tunnel server): prints "LISTENING <port>", takes one websocket connection,
// checks the host's authentication, opens streams with preambles and checks what the host's
// LAN world echoes; prints "RESULT ..." and exits.
//
// Client role (a host): connects to a tunnel server, authenticates and relays every stream to
// 127.0.0.1:<lan-port>, until the server closes the session.
package main

import (
	"bytes"
	"encoding/binary"
	"encoding/json"
	"errors"
	"flag"
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"sort"
	"strings"
	"sync"
	"time"

	"github.com/gorilla/websocket"
	"github.com/hashicorp/yamux"
)

// wsConn carries Yamux over websocket binary messages; text messages are control frames.
type wsConn struct {
	ws      *websocket.Conn
	reader  io.Reader
	writeMu sync.Mutex
	onText  func(string) error
}

func (c *wsConn) Read(p []byte) (int, error) {
	for {
		if c.reader == nil {
			kind, reader, err := c.ws.NextReader()
			if err != nil {
				return 0, err
			}
			if kind == websocket.TextMessage {
				text, _ := io.ReadAll(reader)
				if c.onText != nil {
					if err := c.onText(string(text)); err != nil {
						return 0, err
					}
				}
				continue
			}
			c.reader = reader
		}
		n, err := c.reader.Read(p)
		if err == io.EOF {
			c.reader = nil
			if n > 0 {
				return n, nil
			}
			continue
		}
		return n, err
	}
}

func (c *wsConn) Write(p []byte) (int, error) {
	c.writeMu.Lock()
	defer c.writeMu.Unlock()
	if err := c.ws.WriteMessage(websocket.BinaryMessage, p); err != nil {
		return 0, err
	}
	return len(p), nil
}

func (c *wsConn) WriteText(text string) error {
	c.writeMu.Lock()
	defer c.writeMu.Unlock()
	return c.ws.WriteMessage(websocket.TextMessage, []byte(text))
}

func (c *wsConn) Close() error { return c.ws.Close() }

func yamuxConfig() *yamux.Config {
	config := yamux.DefaultConfig()
	config.LogOutput = io.Discard
	config.AcceptBacklog = 1024
	return config
}

func preamble(peer int) []byte {
	body := []byte(fmt.Sprintf(`{"peer_ip":"198.51.100.%d"}`, peer%250+1))
	out := make([]byte, 4+len(body))
	binary.BigEndian.PutUint32(out, uint32(len(body)))
	copy(out[4:], body)
	return out
}

func pattern(size int, seed int) []byte {
	out := make([]byte, size)
	for i := range out {
		out[i] = byte(i*31 + seed)
	}
	return out
}

// echoCheck sends a preamble and `payload` on a new stream and reads the echo back.
func echoCheck(session *yamux.Session, peer int, payload []byte) error {
	stream, err := session.OpenStream()
	if err != nil {
		return fmt.Errorf("open: %w", err)
	}
	defer stream.Close()
	writeErr := make(chan error, 1)
	go func() {
		if _, err := stream.Write(preamble(peer)); err != nil {
			writeErr <- err
			return
		}
		_, err := stream.Write(payload)
		writeErr <- err
	}()
	echoed := make([]byte, len(payload))
	if _, err := io.ReadFull(stream, echoed); err != nil {
		return fmt.Errorf("read echo: %w", err)
	}
	if err := <-writeErr; err != nil {
		return fmt.Errorf("write: %w", err)
	}
	if !bytes.Equal(echoed, payload) {
		return errors.New("echo differs")
	}
	return nil
}

type serverOptions struct {
	token, session string
	mode           string
	streams, size  int
	rounds         int
	echoPort       int
}

func runChecks(session *yamux.Session, o serverOptions) string {
	switch o.mode {
	case "check":
		var wg sync.WaitGroup
		errs := make(chan error, o.streams)
		for i := 0; i < o.streams; i++ {
			wg.Add(1)
			go func(i int) {
				defer wg.Done()
				errs <- echoCheck(session, i, pattern(o.size, i))
			}(i)
		}
		wg.Wait()
		close(errs)
		for err := range errs {
			if err != nil {
				return "fail " + err.Error()
			}
		}
		return fmt.Sprintf("ok streams=%d bytes=%d", o.streams, o.size)
	case "hold":
		var held []*yamux.Stream
		defer func() {
			for _, s := range held {
				s.Close()
			}
		}()
		for i := 0; i < 512; i++ {
			s, err := session.OpenStream()
			if err != nil {
				return "fail open " + err.Error()
			}
			held = append(held, s)
		}
		extra, err := session.OpenStream()
		if err != nil {
			return "fail open 513th " + err.Error()
		}
		held = append(held, extra)
		extra.SetReadDeadline(time.Now().Add(5 * time.Second))
		_, err = extra.Read(make([]byte, 1))
		if err != yamux.ErrConnectionReset {
			return fmt.Sprintf("fail 513th stream not reset: %v", err)
		}
		if err := echoCheck(session, 1, []byte("still relays")); err == nil {
			return "fail a 514th stream was relayed while 512 were open"
		}
		for _, s := range held[:512] {
			s.Close()
		}
		held = nil
		time.Sleep(200 * time.Millisecond)
		if err := echoCheck(session, 2, []byte("room again")); err != nil {
			return "fail after closing: " + err.Error()
		}
		return "ok 513th reset"
	case "bench":
		return bench(session, o)
	}
	return "fail unknown mode " + o.mode
}

func bench(session *yamux.Session, o serverOptions) string {
	chunk := pattern(64*1024, 7)
	start := time.Now()
	var wg sync.WaitGroup
	failures := make(chan error, o.streams)
	for i := 0; i < o.streams; i++ {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			stream, err := session.OpenStream()
			if err != nil {
				failures <- err
				return
			}
			defer stream.Close()
			go func() {
				stream.Write(preamble(i))
				for sent := 0; sent < o.size; sent += len(chunk) {
					if _, err := stream.Write(chunk[:min(len(chunk), o.size-sent)]); err != nil {
						return
					}
				}
			}()
			got := make([]byte, len(chunk))
			for received := 0; received < o.size; {
				want := min(len(chunk), o.size-received)
				if _, err := io.ReadFull(stream, got[:want]); err != nil {
					failures <- err
					return
				}
				if !bytes.Equal(got[:want], chunk[:want]) {
					failures <- errors.New("echo differs")
					return
				}
				received += want
			}
		}(i)
	}
	wg.Wait()
	elapsed := time.Since(start)
	close(failures)
	for err := range failures {
		return "fail " + err.Error()
	}
	total := float64(o.streams) * float64(o.size)
	throughput := total / (1 << 20) / elapsed.Seconds()

	stream, err := session.OpenStream()
	if err != nil {
		return "fail " + err.Error()
	}
	defer stream.Close()
	stream.Write(preamble(0))
	tunnel, err := roundTrips(stream, o.rounds)
	if err != nil {
		return "fail " + err.Error()
	}
	direct := []time.Duration{}
	if o.echoPort != 0 {
		conn, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", o.echoPort))
		if err == nil {
			direct, _ = roundTrips(conn, o.rounds)
			conn.Close()
		}
	}
	return fmt.Sprintf("ok throughput_mib_s=%.1f seconds=%.3f rtt_p50_us=%.1f rtt_p99_us=%.1f direct_p50_us=%.1f",
		throughput, elapsed.Seconds(), micros(tunnel, 50), micros(tunnel, 99), micros(direct, 50))
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func roundTrips(conn io.ReadWriter, rounds int) ([]time.Duration, error) {
	message := pattern(32, 3)
	reply := make([]byte, len(message))
	times := make([]time.Duration, 0, rounds)
	for i := 0; i < rounds; i++ {
		start := time.Now()
		if _, err := conn.Write(message); err != nil {
			return nil, err
		}
		if _, err := io.ReadFull(conn, reply); err != nil {
			return nil, err
		}
		times = append(times, time.Since(start))
	}
	return times, nil
}

func micros(times []time.Duration, percentile int) float64 {
	if len(times) == 0 {
		return 0
	}
	sorted := append([]time.Duration(nil), times...)
	sort.Slice(sorted, func(i, j int) bool { return sorted[i] < sorted[j] })
	return float64(sorted[(len(sorted)-1)*percentile/100].Nanoseconds()) / 1000
}

func serve(o serverOptions) {
	done := make(chan string, 1)
	upgrader := websocket.Upgrader{CheckOrigin: func(*http.Request) bool { return true }}
	handler := http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		ws, err := upgrader.Upgrade(w, r, nil)
		if err != nil {
			done <- "fail upgrade " + err.Error()
			return
		}
		kind, auth, err := ws.ReadMessage()
		want := fmt.Sprintf(`{"host_token":%q,"session_id":%q,"type":"auth"}`, o.token, o.session)
		if err != nil || kind != websocket.TextMessage || string(auth) != want {
			ws.WriteMessage(websocket.TextMessage, []byte(`{"type":"auth_failed","message":"bad auth"}`))
			ws.Close()
			done <- fmt.Sprintf("fail auth %q", string(auth))
			return
		}
		ws.WriteMessage(websocket.TextMessage, []byte(`{"type":"auth_ok"}`))
		conn := &wsConn{ws: ws}
		session, err := yamux.Server(conn, yamuxConfig())
		if err != nil {
			done <- "fail yamux " + err.Error()
			return
		}
		conn.WriteText(`{"type":"players","count":1}`)
		result := runChecks(session, o)
		conn.WriteText(`{"type":"session_closed"}`)
		select {
		case <-session.CloseChan():
		case <-time.After(5 * time.Second):
			result += " (the host did not close the connection)"
		}
		done <- result
	})
	listener, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		fmt.Println("RESULT fail listen", err)
		os.Exit(1)
	}
	fmt.Printf("LISTENING %d\n", listener.Addr().(*net.TCPAddr).Port)
	go http.Serve(listener, handler)
	result := <-done
	fmt.Println("RESULT", result)
	if !strings.HasPrefix(result, "ok") {
		os.Exit(1)
	}
}

func relay(stream *yamux.Stream, lanPort int) {
	defer stream.Close()
	var length [4]byte
	if _, err := io.ReadFull(stream, length[:]); err != nil {
		return
	}
	size := binary.BigEndian.Uint32(length[:])
	if size > 4096 {
		return
	}
	if _, err := io.ReadFull(stream, make([]byte, size)); err != nil {
		return
	}
	lan, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", lanPort))
	if err != nil {
		return
	}
	defer lan.Close()
	go func() {
		io.Copy(lan, stream)
		lan.(*net.TCPConn).CloseWrite()
	}()
	io.Copy(stream, lan)
}

func host(url, token, sessionID string, lanPort int) {
	ws, _, err := websocket.DefaultDialer.Dial(url, nil)
	if err != nil {
		fmt.Println("RESULT fail dial", err)
		os.Exit(1)
	}
	auth, _ := json.Marshal(map[string]string{"host_token": token, "session_id": sessionID, "type": "auth"})
	ws.WriteMessage(websocket.TextMessage, auth)
	if _, reply, err := ws.ReadMessage(); err != nil || !strings.Contains(string(reply), "auth_ok") {
		fmt.Println("RESULT fail auth", string(reply), err)
		os.Exit(1)
	}
	conn := &wsConn{ws: ws, onText: func(text string) error {
		if strings.Contains(text, "session_closed") {
			return io.EOF
		}
		return nil
	}}
	session, err := yamux.Client(conn, yamuxConfig())
	if err != nil {
		fmt.Println("RESULT fail yamux", err)
		os.Exit(1)
	}
	for {
		stream, err := session.AcceptStream()
		if err != nil {
			break
		}
		go relay(stream, lanPort)
	}
	fmt.Println("RESULT ok")
}

func main() {
	role := flag.String("role", "server", "server or client")
	mode := flag.String("mode", "check", "server: check, hold or bench")
	token := flag.String("token", "host-secret", "the host token")
	sessionID := flag.String("session", "abcdefghij12", "the lobby's session id")
	streams := flag.Int("streams", 8, "streams to open")
	size := flag.Int("size", 1<<20, "bytes per stream")
	rounds := flag.Int("rounds", 2000, "round trips of small messages")
	echoPort := flag.Int("echo-port", 0, "the LAN echo server, for the direct round trip")
	url := flag.String("url", "", "client: the tunnel server")
	lanPort := flag.Int("lan-port", 0, "client: the LAN world")
	flag.Parse()
	if *role == "client" {
		host(*url, *token, *sessionID, *lanPort)
		return
	}
	serve(serverOptions{token: *token, session: *sessionID, mode: *mode, streams: *streams,
		size: *size, rounds: *rounds, echoPort: *echoPort})
}
