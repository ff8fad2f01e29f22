#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one end-to-end test command on a session bus of its own, as a desktop session has one,
# but a bus that can start only two services by activation: the accessibility bus, and the
# settings store where its launcher keeps the "accessibility on" switch. A desktop's other
# services (its portals, file and input daemons) are never started for a test, so the outcome
# does not depend on what the machine has installed. The bus and what it starts write to a
# log in the test's folder, never to the test's output (which a daemon would hold open, and
# the test runner wait for); the log is shown when the command fails. Every process they
# leave is ended by run-isolated.sh.
#   session-bus.sh COMMAND...   (inside run-isolated.sh)
set -u
: "${TARNEL_TEST_ROOT:?}"
bus="$TARNEL_TEST_ROOT/session-bus"
mkdir -p "$bus/services"
for service in org.a11y.Bus ca.desrt.dconf; do
  cp "/usr/share/dbus-1/services/$service.service" "$bus/services/" ||
    { echo "no $service service (scripts/deps.sh installs it)" >&2; exit 1; }
done
cat >"$bus/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$bus/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

exec 3>"$bus/address"
dbus-daemon --config-file="$bus/session.conf" --nofork --print-address=3 </dev/null \
  >"$bus/bus.log" 2>&1 &
daemon=$!
exec 3>&-
until=$((SECONDS + 10))
until [ -s "$bus/address" ] || ! kill -0 "$daemon" 2>/dev/null || [ $SECONDS -ge $until ]; do
  sleep 0.05
done
[ -s "$bus/address" ] || { echo "the session bus did not start" >&2; cat "$bus/bus.log" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$bus/address")
export DBUS_SESSION_BUS_ADDRESS
# Nothing of the user's own session: the accessibility bus is the one this bus starts, and a
# bus an earlier test left on the display's root window is gone with that test.
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_PID
xprop -root -remove AT_SPI_BUS 2>/dev/null

"$@"
status=$?
kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null
[ $status -eq 0 ] || [ ! -s "$bus/bus.log" ] || { echo "--- session bus log:"; cat "$bus/bus.log"; }
exit $status
