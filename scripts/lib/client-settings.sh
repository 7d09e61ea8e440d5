# shellcheck shell=bash
# Sourced by the scripts that run the client against gatewayd.

# write_client_settings PORT_FILE SETTINGS: writes the client's settings file SETTINGS so
# that it names the gatewayd whose port file is PORT_FILE as the server, and its heartbeat
# responders. The TLS port is alone on the first line of a port file; "NAME PORT" lines
# follow for the others. Settings written in place of a site's are sealed into "config" on
# first use.
write_client_settings() {
    local port_file=$1 settings=$2
    local port http campus domestic
    port=$(head -n 1 "$port_file")
    http=$(awk '$1 == "http" { print $2 }' "$port_file")
    campus=$(awk '$1 == "campus" { print $2 }' "$port_file")
    domestic=$(awk '$1 == "domestic" { print $2 }' "$port_file")
    cat >"$settings" <<SETTINGS
<?xml version="1.0" encoding="GBK"?>
<VORNClientConfig>
  <Style ConPrompt="true" AutoLogon="false"/>
  <Log/>
  <HBSCam>127.0.0.1:$campus</HBSCam>
  <HBSDom>127.0.0.1:$domestic</HBSDom>
  <HBSInt>127.0.0.1:5432</HBSInt>
  <Server Host="localhost" Port="$port" HttpPort="$http"/>
</VORNClientConfig>
SETTINGS
}
