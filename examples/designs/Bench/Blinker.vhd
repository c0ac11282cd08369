-- Divides the board clock down to a visible blink.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity Blinker is
  port (CLK : in std_logic; Q : out std_logic);
end Blinker;

architecture Rtl of Blinker is
  signal count : unsigned(23 downto 0) := (others => '0');
begin
  count <= count + 1 when rising_edge(CLK);
  Q <= count(count'high);
end Rtl;
