// Brings the preview page to the screen named in ?screen= once the page has settled.
import '../../../ui/report/js/main.js';

const screen = new URLSearchParams(location.search).get('screen');
const click = (selector) => document.querySelector(selector)?.click();
setTimeout(() => {
  if (screen === 'job' || screen === 'report') click('table.jobs tbody tr:nth-child(3) td.job-id');
  if (screen === 'settings') { click('[data-screen="settings"]'); setTimeout(() => click('.scan button'), 100); }
  if (screen === 'report') setTimeout(() => click('.job-header button.primary'), 200);
}, 400);
