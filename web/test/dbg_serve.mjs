import {servePage} from './serve_page.mjs';
const s = await servePage('/work/main/build-web/missionfix.html');
console.log(s.url);
setInterval(() => {}, 100000);
